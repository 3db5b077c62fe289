/*
 * Implements an exception that owns its message and keeps a source location, plus the helper that
 * throws it.
 */
#include "tabulon/error.hpp"

#include <utility>  // std::move

namespace tabulon {

Error::Error(std::string message, std::source_location where)
    : m_message(std::move(message)), m_where(where) {}

const char* Error::what() const noexcept { return m_message.c_str(); }

void raise(std::string message, std::source_location where) {
  throw Error(std::move(message), where);
}

}  // namespace tabulon
