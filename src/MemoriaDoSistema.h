#pragma once

#include <QString>
#include <QtGlobal>

// How much memory the system gives this process now: what it may still fill
// with memory the kernel cannot take back (heap) before the kernel ends a
// program for lack of it. Read from the files Linux keeps for it, under
// `raiz` ("/" on a machine; a folder laid out the same way in a test).
namespace MemoriaDoSistema {
// Bytes: the system's MemAvailable, or less where a control group of this
// process (its own or one above it; cgroup v1's `memory.limit_in_bytes` or
// v2's `memory.max`) has a memory limit: that limit less what the group holds
// now, its file pages counted as free, as the kernel takes those back before
// it ends anything. A limit of "max", or v1's huge value, is none. -1 when
// nothing could be read.
qint64 disponivel(const QString &raiz = QStringLiteral("/"));
} // namespace MemoriaDoSistema
