#pragma once

// Every flush this process makes to disk, SQLite's and the program's own,
// passes through here: counted, and, when asked, made slower, as on an SD
// card or an eMMC, where each flush costs tens of milliseconds.
namespace Fluxos {
// Flushes made since the process started.
int contados();
// From now on each flush takes `ms` milliseconds more.
void atrasar(int ms);
} // namespace Fluxos
