/*
 * Points the client at the test server with key "k" and store 3, and routes the ping, the push and
 * a pull for store 3.
 */
#include "LigacaoTeste.h"

#include <QJsonArray>

LigacaoTeste::LigacaoTeste(DatabaseManager *db, const QJsonObject &ping)
    : cliente(db)
{
    cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
    servidor.responderJson("GET", "/api/sync/ping.php", ping);
    servidor.responderJson("POST", "/api/sync/push.php", {{"ok", true}});
    servidor.responderJson("GET", "/api/sync/pull.php?loja_id=3", {{"ok", true}, {"zonas", QJsonArray()}});
}
