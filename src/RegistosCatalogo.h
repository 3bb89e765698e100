#pragma once

#include <QString>

// Records of the catalogue maintenance.

// One item as the catalogue window shows and edits it.
struct ArtigoGestao {
    int id = 0;                 // below 1: not stored yet
    QString codigo;
    QString designacao;
    double preco1 = 0.0;        // sale price, VAT included
    double iva = 23.0;
    int familia = 0;            // 0: no family
    QString familia_nome;       // read only
    QString cor_hex;            // the family's colour, read only
    bool desactivo = false;
    int seccao_id = 0;          // 0: no production section
    bool flg_venda = true;
    bool flg_compra = false;
    bool baixa_stock = false;
    double stock = 0.0;         // written only when the item is created
    double stock_minimo = 0.0;
    double iva_compra = 23.0;
    QString img;                // file name in the images folder; empty: none
    QString unidade = QStringLiteral("un");
    QString iva_codigo = QStringLiteral("normal");
    QString iva_compra_codigo = QStringLiteral("normal");
};

// One family with the counts of its items that are not deleted.
struct FamiliaGestao {
    int id = 0;
    QString nome;
    QString cor_hex;
    QString img;
    int total = 0;
    int ativos = 0;
};

// A short kitchen comment that waiters attach to order lines.
struct ComentarioGestao {
    int id = 0;
    QString descricao;
};
