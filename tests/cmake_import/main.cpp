#include <tabulon/error.hpp>

int main() {
  try {
    tabulon::raise("ok");
  } catch (const tabulon::Error& e) {
    return e.what()[0] == 'o' ? 0 : 1;
  }
  return 1;
}
