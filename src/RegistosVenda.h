#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One part of a possibly split payment. Only a cash part may have been handed
// more than it settles; the difference is change.
struct PagamentoParcela
{
    QString metodo;          // "mb", "cash", "mbway" or "outros"
    double valor = 0.0;      // amount of the bill this part settles
    double recebido = 0.0;   // amount handed over for this part
};

// What a document writer answers, and what a receipt shows. On failure only
// `ok` and `erro` carry meaning.
struct VendaResult
{
    bool ok = false;
    QString erro;
    // Not ok, and whether the document was recorded is not known: its commit
    // failed and the store could not be read after.
    bool incerto = false;
    qint64 docId = 0;
    QString docType;          // "FS", "FR" or "CM"
    QString docSerie;
    int numero = 0;
    QString atcud;            // validation code, "-", number
    QString keyChrs;          // the four printed signature characters
    int nrCert = 0;
    double total = 0.0;
    double troco = 0.0;
    QString emitNif;
    QString adqNif;
    QString adqNome;
    QString adqMorada;
    QString adqCp;
    QString adqLocalidade;
    QStringList refsCm;       // consolidated provisional bills, "CM <series>/<number>"
    bool segundaVia = false;
    int nVia = 0;
    QString dDoc;             // document date, "yyyy-MM-dd"
    QString hDoc;             // document time, "HH:mm:ss"
    QList<PagamentoParcela> pagamentos;
    bool anulado = false;     // a second copy of a voided document says so
};

// One component of a recipe version: how much of an ingredient one batch uses.
struct FichaComponente
{
    int ingredienteId = 0;
    QString codigo;
    QString designacao;
    double quantidade = 0.0;
    bool baixaStock = false;
};
