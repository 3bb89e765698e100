#pragma once

#include <QString>
#include <utility>

// One user as the editors handle it. A listed user never carries the PIN:
// `temPin` says whether one is stored and `pinCode` stays empty. On save,
// `pinCode` is the PIN to store; left blank for a stored user it keeps the
// stored PIN.
struct UtilizadorGestao
{
    int id = 0;
    QString nome;
    QString email;
    QString pinCode;
    QString idioma;
    bool ativo = true;
    bool usaPos = true;
    bool gestorPos = false;
    bool superUser = false;
    QString papel;
    bool temPin = false;
};

// One zone of the venue with its number of tables, active or not.
struct ZonaInfo
{
    int id = 0;
    QString nome;
    int ordem = 0;
    bool ativo = true;
    int nMesas = 0;
};

// One restaurant table with its zone's name (empty when the zone is gone).
struct MesaInfo
{
    int id = 0;
    QString nome;
    int lugares = 4;
    int zonaId = 0;
    QString zonaNome;
    int ordem = 0;
    bool ativo = true;
    bool multiConta = false;
};
