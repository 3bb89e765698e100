#pragma once

#include <QString>

// Records of the catalogue maintenance.

// A short kitchen comment that waiters attach to order lines.
struct ComentarioGestao {
    int id = 0;
    QString descricao;
};
