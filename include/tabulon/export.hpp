#pragma once

// The library is built with hidden visibility; public symbols are marked.
#define TABULON_API __attribute__((visibility("default")))
