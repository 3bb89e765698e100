#pragma once

#include <QString>

// Rows of the production sections, printers and scales as the settings pages
// show and edit them.

struct SeccaoInfo
{
    int id = 0;
    QString nome;
    QString impressoraNome; // "—" when the section has no printer or it is gone
    int impressoraId = 0;   // 0 when the section has none
    int ordem = 0;
    bool ativo = true;
};

struct ImpressoraInfo
{
    int id = 0;
    QString nome;
    QString tipo;    // "fisica" or "ecra"
    QString destino; // destination of a physical printer
    int ordem = 0;
    bool ativo = true;
    bool porDefeito = false; // this terminal's default printer
};

struct BalancaInfo
{
    int id = 0;
    QString nome;
    QString tipo; // "rede" or "serie"
    QString destino;
    QString protocolo = QStringLiteral("generico");
    QString modelo; // informative only
    int ordem = 0;
    bool ativo = true;
};
