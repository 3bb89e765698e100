#pragma once

// The flushes to disk of this process, SQLite's and the program's own:
// counted and, when asked, made slower, as on an SD card or an eMMC, where
// each flush costs tens of milliseconds.
namespace Fluxos {
// From now on each flush is counted and takes `ms` milliseconds more.
void atrasar(int ms);
// Flushes made since `atrasar`.
int contados();
} // namespace Fluxos
