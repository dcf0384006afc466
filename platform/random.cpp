/*
 * Random divides the state by 2^32; Random(range) takes the high 32 bits of state × range, so
 * state 2^31 with range 10 gives 5.
 */
#include "random.h"

#include <QDateTime>

namespace platform {

void TRandom::Randomize() { m_seed = quint32(QDateTime::currentMSecsSinceEpoch()); }

quint32 TRandom::next()
{
    m_seed = m_seed * 134775813u + 1u;
    return m_seed;
}

double TRandom::Random() { return double(next()) / 4294967296.0; }

qint32 TRandom::Random(qint32 range)
{
    if (range <= 0) return 0;
    return qint32((quint64(next()) * quint64(range)) >> 32);
}

TRandom& LabRandom()
{
    static TRandom generator;
    return generator;
}

}  // namespace platform
