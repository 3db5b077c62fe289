#include <tabulon/distribution/normal.hpp>
#include <tabulon/error.hpp>
#include <tabulon/json.hpp>
#include <tabulon/test/types.hpp>

// A distribution's forms through the JSON layer, a JSON reader that the
// library instantiates for nlohmann's type, and an error raised in the
// library and caught here.
int main() {
  namespace normal = tabulon::distribution::normal;
  const auto d = normal::normalDistr(1.0, 2.0);
  const auto back = tabulon::json::fromJson<normal::NormalDistribution>(tabulon::json::toJson(d));
  if (!back || !(*back == d)) return 1;
  using tabulon::test::types::PositionTest;
  const auto p =
      tabulon::json::fromJson<PositionTest>(tabulon::json::toJson(PositionTest::AGreater));
  if (!p || *p != PositionTest::AGreater) return 1;
  try {
    tabulon::raise("ok");
  } catch (const tabulon::Error& e) {
    return e.what()[0] == 'o' ? 0 : 1;
  }
  return 1;
}
