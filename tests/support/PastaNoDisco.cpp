#include "PastaTeste.h"

// Built into the programs of durability tests only: what they check is what
// the disk keeps, so their folders stay on it.
namespace {
const struct NoDisco {
    NoDisco() { PastaTeste::noDisco(); }
} g_noDisco;
} // namespace
