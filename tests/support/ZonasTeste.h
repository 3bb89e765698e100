#pragma once

#include "BdTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

// The zones and tables pages of the settings over a store of zones and
// tables, the terminal linked (unless told otherwise) to a central server
// that stands in on 127.0.0.1 as store 3. The window is open on its settings
// page; the dialogs it opens are scripted by `guiao`.
struct ZonasTeste {
    static constexpr char ZONAS_MESAS[] = "/api/sync/zonas_mesas.php"; // where a change of a zone or table is sent
    static constexpr char PULL[] = "/api/sync/pull.php?loja_id=3";      // the catalogue pulled back after it

    BdTeste bd;
    ServidorCentralTeste servidor;
    WebSyncClient cliente{bd.db()};
    GestaoWidget janela{bd.db()};
    GuiaoDialogos guiao;

    // On a copy of `sementeDaLoja`, by default the store below.
    explicit ZonasTeste(bool configurar = true, const QString &sementeDaLoja = semente());

    QWidget *pagina(const QString &nome) { return janela.findChild<QWidget *>(nome); }

    // Zones Sala (order 1: tables Sala 1, Sala 2, and Sala 3 inactive at
    // order 7) and Bar (order 4, no table); table 9, Balcão, has no zone and
    // table 8, Varanda, points at a zone that is not here.
    static void loja(BdTeste &bd);
    // A store with them, made once in the program's life: each fixture
    // connects a copy of it.
    static QString semente();
};
