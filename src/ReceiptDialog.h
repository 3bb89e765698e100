#pragma once

#include "FiscalManager.h"
#include "RegistosSala.h"
#include "RegistosVenda.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

class QTextBrowser;

// A recorded document (sale, provisional bill or second copy) shown as a
// receipt, printable through the system print dialog. Everything it shows is
// fixed when it is built, so the printed receipt equals the one on screen.
class ReceiptDialog : public QDialog
{
    Q_OBJECT
public:
    ReceiptDialog(const QString &mesaNome, const QString &operadorNome, const QList<ItemComanda> &itens,
                  const VendaResult &venda, QWidget *parent = nullptr);
    // A check of an unrecorded order: not an invoice, no QR code.
    ReceiptDialog(const QString &mesaNome, const QString &operadorNome, const QList<ItemComanda> &itens,
                  double total, QWidget *parent = nullptr);

    // With `nomesAParte`, as a narrow roll prints it: each line's description
    // on a row of its own, above its figures.
    QString gerarHTML(bool nomesAParte = false) const;

    // One printed row: lines of the same item at the same price and rate;
    // a line without an item keeps its own row.
    struct LinhaAgrupada
    {
        QString designacao;
        double iva = 0.0;
        double precoUnit = 0.0;
        double quantidade = 0.0;
        double total = 0.0;
    };
    static QList<LinhaAgrupada> agruparLinhas(const QList<ItemComanda> &itens);
    // The QR code of `texto`, `escala` pixels per module with a quiet zone of
    // `borda` modules; an empty image when it cannot be made.
    static QImage gerarQrImagem(const QString &texto, int escala, int borda);

private slots:
    void imprimir();

private:
    void configurarJanela();
    void construirUI();
    QString htmlCabecalho() const;
    QString htmlCliente() const;
    QString htmlLinhas(bool nomesAParte) const;
    QString htmlPagamentos() const;
    QString htmlIva() const;
    QString htmlRodape() const;

    QString mesaNome;
    QString operadorNome;
    QList<ItemComanda> itens;
    VendaResult venda;
    QString dataDoc;
    QString horaDoc;
    bool modoTeste = true;
    bool modoConferencia = false;
    QList<IVALinha> ivaBreakdown;
    QImage qrImagem;
    QTextBrowser *browser = nullptr;
};
