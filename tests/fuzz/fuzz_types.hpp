#pragma once

// The types whose readers the fuzz targets feed: the primitives, lists and
// every record with forms. Add new records here.

#include <cstdint>  // std::int64_t
#include <vector>   // std::vector

#include "tabulon/forms.hpp"
#include "tabulon/quantile.hpp"
#include "tabulon/sample/powers.hpp"

namespace tabulon::fuzz {

template <class... Ts>
struct Types {};

using All = Types<double, std::int64_t, bool, std::vector<double>, std::vector<std::vector<double>>,
                  quantile::ContParam, std::vector<quantile::ContParam>, sample::powers::Powers,
                  std::vector<sample::powers::Powers>>;

// Those with a text reader.
using Text = Types<double, std::int64_t, bool, std::vector<double>, std::vector<std::vector<double>>,
                   sample::powers::Powers, std::vector<sample::powers::Powers>>;

}  // namespace tabulon::fuzz
