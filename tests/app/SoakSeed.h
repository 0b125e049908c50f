#pragma once
// The seed of a fault round's draws. Every row has its own; KARDIMO_SOAK_SEED_SHIFT=N moves every row to
// other draws (its seed plus N × 1000), so that the rounds run with many more seeds without a rebuild:
//
//     for n in 1 2 3; do KARDIMO_SOAK_SEED_SHIFT=$n ctest -R soak; done

#include <QtGlobal>

#include <cstdint>

namespace soak {

inline uint32_t seedOf(uint32_t rowSeed)
{
    return rowSeed + uint32_t(qEnvironmentVariableIntValue("KARDIMO_SOAK_SEED_SHIFT")) * 1000u;
}

} // namespace soak
