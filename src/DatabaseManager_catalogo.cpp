#include "DatabaseManager.h"

// ---- Catalogue and users maintenance ----

QList<ComentarioGestao> DatabaseManager::gestaoComentarios()
{
    QList<ComentarioGestao> lista;
    QSqlQuery q(m_db);
    if (!executar(q, QStringLiteral("SELECT id, descricao FROM comentarios ORDER BY descricao")))
        return lista;
    while (q.next())
        lista.append({q.value(0).toInt(), q.value(1).toString()});
    return lista;
}
