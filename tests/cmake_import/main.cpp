#include <tabulon/distribution/normal.hpp>
#include <tabulon/error.hpp>
#include <tabulon/json.hpp>

// A distribution's forms through the JSON layer, and an error raised in the
// library and caught here.
int main() {
  namespace normal = tabulon::distribution::normal;
  const auto d = normal::normalDistr(1.0, 2.0);
  const auto back = tabulon::json::fromJson<normal::NormalDistribution>(tabulon::json::toJson(d));
  if (!back || !(*back == d)) return 1;
  try {
    tabulon::raise("ok");
  } catch (const tabulon::Error& e) {
    return e.what()[0] == 'o' ? 0 : 1;
  }
  return 1;
}
