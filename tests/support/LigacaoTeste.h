#pragma once

#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QJsonObject>

class DatabaseManager;

// A live client linked to store 3 of a central server on 127.0.0.1 that
// answers a plain run: `ping` to the ping, push accepted, a pull with no
// zones. Tests add the routes their case needs.
struct LigacaoTeste {
    ServidorCentralTeste servidor;
    WebSyncClient cliente;

    explicit LigacaoTeste(DatabaseManager *db, const QJsonObject &ping = {{"ok", true}});
};
