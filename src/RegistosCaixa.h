#pragma once

#include <QList>
#include <QString>

// State of a terminal's cash session; every figure keeps its zero value when
// no session is open.
struct CaixaInfo {
    bool aberta = false;
    int sessaoId = 0;
    QString dataAbertura; // "yyyy-MM-dd HH:mm:ss"
    QString operador;     // name of the opening operator
    double saldoInicial = 0.0;
    double saldo = 0.0;   // expected cash balance now, in cents
    // Whether the session's row, and every figure of the balance, were read;
    // when not, `erro` holds the disk's text. A row not read says nothing of
    // `aberta`; a part of the balance not read counts 0, for display only.
    bool estadoLido = true;
    bool saldoLido = true;
    QString erro;
};

// Takings of one payment-method label.
struct CaixaPorMetodo {
    QString metodo;
    int n = 0;
    double total = 0.0;
};

// VAT summary of one rate.
struct CaixaPorIva {
    double taxa = 0.0;
    double base = 0.0;
    double iva = 0.0;
};

// Items sold under one code.
struct CaixaVendaArtigo {
    QString codigo;
    QString designacao;
    double qtd = 0.0;
    double valor = 0.0;
};

struct CaixaAnulacaoLinha {
    QString codigo;
    QString designacao;
    double quantidade = 0.0;
    double valor = 0.0;
};

// A voided sale document with its lines.
struct CaixaAnulacao {
    int id = 0;
    QString docType;
    QString docSerie;
    QString hDoc;
    QString operador;
    int numero = 0;
    double totValor = 0.0;
    QList<CaixaAnulacaoLinha> linhas;
};

// An order line cancelled after it was sent to production.
struct CaixaPedidoAnulado {
    QString mesaNome;
    QString designacao;
    QString codigo;
    QString criadoEm; // "yyyy-MM-dd HH:mm:ss" as stored
    QString operador;
    double qtd = 0.0;
};

// What happened during a cash session's period, for the closing receipt.
struct CaixaResumoFecho {
    int nDocs = 0;
    double totLiquido = 0.0;
    double totIva = 0.0;
    double totValor = 0.0;
    QList<CaixaPorMetodo> porMetodo;
    QList<CaixaPorIva> porIva;
    QList<CaixaVendaArtigo> vendasArtigos;
    QList<CaixaAnulacao> anulacoes;
    QList<CaixaPedidoAnulado> pedidosAnulados;
};

// Sales of one operator in a sales report; "—" names a deleted or missing one.
struct RelatorioPorOperador {
    QString operador;
    int n = 0;
    double total = 0.0;
};

// A sales report of a period, or of one day when `data` is set. The totals
// are there only when their read ran; each list is in the order shown:
// methods, items and operators largest total first, VAT by ascending rate.
struct RelatorioVendas {
    QString data; // "yyyy-MM-dd" in a per-day report
    bool comTotais = false;
    int nDocs = 0;
    double totLiquido = 0.0;
    double totIva = 0.0;
    double totValor = 0.0;
    QList<CaixaPorMetodo> porMetodo;
    QList<CaixaPorIva> resumoIva;
    QList<CaixaVendaArtigo> vendasArtigos;
    QList<RelatorioPorOperador> vendasOperador;
};
