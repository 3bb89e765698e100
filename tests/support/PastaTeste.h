#pragma once

#include <QString>

// Where a test keeps its files. A test whose subject is not durability waits
// on no flush: its folders are in memory, under /dev/shm (a tmpfs, where a
// flush costs nothing) where the machine has it, else in the usual temporary
// folder; a busy disk then slows it no more than an idle one. A program of
// durability tests (flushes counted or failed, a process killed, what
// survives a cut) keeps its folders on the disk: tests/CMakeLists.txt builds
// it with PastaNoDisco.cpp.
namespace PastaTeste {
// The template of a QTemporaryDir for a test's files.
QString modelo();
// From now on the folders of this program are made on the disk.
void noDisco();
// The settings of the user's scope (the program's own, and the toolkit's
// that a file dialog writes as it closes) go to a folder of this program's
// for as long as it runs: no flush of them waits on the disk, and no lock on
// them is shared with the tests running beside it.
void definicoesProprias();
// The program's data folder (and so its images folder) is a folder of this
// program's for as long as it runs, not the one beside the build that every
// test program would share: a program run in parts side by side, or beside
// another that clears the images, keeps its own files.
void dadosProprios();
}
