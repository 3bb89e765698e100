#pragma once

#include <QList>
#include <algorithm>

// Copies the record with this id into `registo`; false when the list lacks it.
template<typename Registo>
bool registoComId(const QList<Registo> &registos, int id, Registo &registo)
{
    const auto it = std::find_if(registos.cbegin(), registos.cend(), [id](const Registo &r) { return r.id == id; });
    if (it == registos.cend())
        return false;
    registo = *it;
    return true;
}
