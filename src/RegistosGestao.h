#pragma once

#include <QList>
#include <QString>

// Today's receipts of one payment method, as the dashboard lists them.
struct MetodoPagamento
{
    QString metodo;     // icon and translated name
    int n = 0;          // payment rows, plus documents without rows that fall to the method
    double total = 0.0;
};

// The day's figures of the dashboard; a figure whose read fails stays 0.
struct GestaoStats
{
    double vendasHoje = 0.0;
    double vendasOntem = 0.0;
    double vendasMes = 0.0;
    int docsHoje = 0;
    int mesasAbertas = 0;
    int artigosAtivos = 0;
    QList<MetodoPagamento> porMetodo; // largest total first
};

// One document of the documents page.
struct DocGestao
{
    int id = 0;
    QString docType;
    QString docSerie;
    int numero = 0;
    QString dDoc;
    QString hDoc;
    QString desFormPag;
    QString nomeCf;
    QString contribuinte;
    QString operador;
    double totValor = 0.0;
    double totIva = 0.0;
    double totLiquido = 0.0;
    bool anulado = false;
};

// One sold line of a document.
struct DocLinhaGestao
{
    QString designacao;
    double quantidade = 0.0;
    double precoUnit = 0.0;
    double iva = 0.0;
    double valor = 0.0;
};
