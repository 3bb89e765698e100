#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Rows waiting to be sent to the central store server, per table.
struct SyncPendentes {
    int docs = 0;
    int consultas = 0;
    int stock_movimentos = 0;
    int caixa = 0;
    int caixa_sessao = 0;
    int anulacoes = 0;
    int artigos = 0;
    int seccoes = 0;
    int impressoras = 0;
    int familias = 0;
    int utilizadores = 0;
    int comentarios = 0;
    int balancas = 0;

    int total() const
    {
        return docs + consultas + stock_movimentos + caixa + caixa_sessao + anulacoes + artigos + seccoes
               + impressoras + familias + utilizadores + comentarios + balancas;
    }
};

// One network interface as the terminal identifies itself to the central
// server: its hardware address and whether it is loopback and up.
struct InterfaceRede {
    QString enderecoHw;
    bool loopback = false;
    bool ativa = false;
};

// A store configuration file as read: the link to one store of the central
// server and the shop's identity.
struct ConfigLojaFicheiro {
    QString servidorUrl;  // trimmed
    QString apiKey;       // trimmed
    int lojaId = 0;       // never 0 in a file that was accepted
    QString lojaNome;     // as written, blanks included
    QString moduloFiscal; // trimmed
    // The optional company keys with a value that is not blank, trimmed, in
    // the fixed order of the company fields.
    QList<QPair<QString, QString>> empresa;

    QString lojaIdTexto() const { return QString::number(lojaId); }
};

// ---- Data maintenance views ----


// One recent document as the synchronisation page lists it.
struct DocSyncGestao {
    int id = 0;
    QString doc_type;
    QString doc_serie;
    int numero = 0;
    QString d_doc;
    QString h_doc;
    double tot_valor = 0.0;
    bool enviado = false; // the server has accepted it (its id is not above the cursor)
};

// One table of the synchronisation summary: translated label and row count.
struct SyncTabelaInfo {
    QString nome;
    int total = 0;
};

// What the synchronisation page counts on each refresh: the rows waiting to
// be sent and the rows of each summarised table.
struct SyncContagens {
    SyncPendentes pendentes;
    QList<SyncTabelaInfo> tabelas;
};
