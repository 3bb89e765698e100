#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Records of the service floor: tables as the map shows them, sellable items,
// order lines, open accounts, and what travels to the production sections.

struct Mesa {
    int id = 0;
    QString nome;
    int lugares = 4;
    int zonaId = 0;
    QString zonaNome;
    int nContas = 0;
    double totalAberto = 0.0;
    bool multiConta = false;
    QString ultimoOperador;
    QString ultimaAtividade; // "yyyy-MM-dd HH:mm:ss", empty without accounts

    // An account opened and left empty does not make the table occupied.
    bool ocupada() const { return totalAberto > 0.0; }
};

struct Artigo {
    int id = 0;
    QString codigo;
    QString designacao;
    double preco = 0.0; // with VAT
    double iva = 23.0;
    int familiaId = 0;
    QString familiaNome;
    QString corHex;
    QString img;
    bool ativo = true;
    bool flgVenda = true;
    QString unidade = QStringLiteral("un");
    QString ivaCodigo = QStringLiteral("normal");
};
// Moved in memory as its bytes: a catalogue's list of a hundred thousand
// grows by reallocation, not by moving each item.
Q_DECLARE_TYPEINFO(Artigo, Q_RELOCATABLE_TYPE);

struct ItemComanda {
    int artigoId = 0;
    QString codigo;
    QString designacao;
    double precoUnit = 0.0; // with VAT
    double iva = 23.0;
    double quantidade = 1.0;
    QStringList comentarios;

    // Full precision: whoever records or shows it brings it to cents.
    double total() const { return quantidade * precoUnit; }
};

struct ContaAberta {
    int id = 0;
    int mesaId = 0;
    QString label;
    double total = 0.0;
    QList<ItemComanda> itens;
};

// Production route of an item: its section and where that section's tickets go.
struct ArtigoSeccaoInfo {
    QString seccao;
    QString impressora;
    QString tipo;    // "fisica" is printed; anything else is shown on screen
    QString destino; // printer address; empty without a printer
    QString codigo;
    QString designacao;
};

struct ItemProducao {
    QString nome;
    double qtd = 0.0;
    QString comentarios; // joined with ", "
};

// One ticket for one section.
struct ComandaSeccaoGrupo {
    QString seccao;
    ArtigoSeccaoInfo info; // route of the last line added
    QList<ItemProducao> itens;
};

// A quantity withdrawn after it had been sent to production.
struct AnulacaoItem {
    int artigoId = 0;
    QString codigo;
    QString designacao;
    QString seccao;
    double qtd = 0.0;
};

Q_DECLARE_METATYPE(Artigo)
Q_DECLARE_METATYPE(ItemComanda)
