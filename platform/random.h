#pragma once

#include <QtGlobal>

namespace platform {

// The random generator of a run: a 32-bit linear congruential generator
// (seed * 134775813 + 1), seeded once from the clock at start-up; tests seed
// it themselves so that picks and numbers are reproducible.
class TRandom {
public:
    void Seed(quint32 seed) { m_seed = seed; }
    void Randomize();  // from the system clock

    // Uniform in [0, 1), a multiple of 2^-32.
    double Random();
    // Uniform whole number in [0, range); 0 when range is not positive.
    qint32 Random(qint32 range);

private:
    quint32 next();
    quint32 m_seed = 0;
};

// The one generator of the program.
TRandom& LabRandom();

}  // namespace platform
