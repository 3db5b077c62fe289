#pragma once

// Every public header of tabulon.

#include "tabulon/binary.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/distribution/poisson/internal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/function.hpp"
#include "tabulon/internal.hpp"
#include "tabulon/json.hpp"
#include "tabulon/quantile.hpp"
#include "tabulon/random.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/sample/histogram.hpp"
#include "tabulon/sample/internal.hpp"
#include "tabulon/sample/normalize.hpp"
#include "tabulon/sample/powers.hpp"
#include "tabulon/text.hpp"
