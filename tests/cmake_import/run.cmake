# Installs the built library into a scratch prefix, then configures, builds
# and runs the consumer project against it (through EMULATOR and with
# TOOLCHAIN when cross-compiling). HIDDEN_PACKAGES (comma-separated), those the
# library does not need in its consumers, are hidden from the consumer, so a
# dependency that the package asks for without need fails here.
set(prefix ${BINARY_DIR}/import-prefix)
set(build ${BINARY_DIR}/import-build)
file(REMOVE_RECURSE ${prefix} ${build})
macro(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}")
  endif()
endmacro()
step(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
set(hide)
string(REPLACE "," ";" HIDDEN_PACKAGES "${HIDDEN_PACKAGES}")
foreach(p IN LISTS HIDDEN_PACKAGES)
  list(APPEND hide -DCMAKE_DISABLE_FIND_PACKAGE_${p}=ON)
endforeach()
set(toolchain)
if(TOOLCHAIN)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
step(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_PREFIX_PATH=${prefix} ${hide} ${toolchain}
     -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
     -DCMAKE_EXE_LINKER_FLAGS=-Wl,-rpath,${prefix}/lib)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
step(${CMAKE_COMMAND} --build ${build})
step(${EMULATOR} ${build}/import_cmake)
step(${EMULATOR} ${build}/import_pkgconfig)
