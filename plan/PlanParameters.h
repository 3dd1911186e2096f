#pragma once
#include "node/NodeCatalogue.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

struct ParamRow;

// A unit a plan may name, with its factor to the quantity's own unit ("mA" is 0.001 "A").
struct PlanUnit {
    const char* Name;
    const char* Base; // the unit results are given in
    double Factor;
};

// A parameter a plan reads or writes: a name of the node's catalogue with the unit its value
// is given in, or a catalogue row named by its object ("0x3006") read and written raw.
struct PlanParameter {
    QString Name;
    int ReadTag = -1;
    int WriteTag = -1;       // -1: plans do not write it
    QString Unit;            // empty: a text or a raw number
    bool Text = false;       // compared as text (version, bit rate, node address)
    const ParamRow* Row = nullptr; // the catalogue row; what a write may carry is its rule

    bool Readable() const { return ReadTag >= 0; }
    bool Writable() const { return WriteTag >= 0; }
};

// The parameters and units plans know.
class PlanParameters {
    Q_DECLARE_TR_FUNCTIONS(PlanParameters)
public:
    static std::optional<PlanParameter> Find(const QString& name);
    static QStringList Names();

    // The unit by name; nullopt for one the plans do not know.
    static std::optional<PlanUnit> Unit(const QString& name);
    // Names of the units that give a quantity in base, for messages.
    static QStringList UnitsOf(const QString& base);

    // The number a reading stands for, in the parameter's unit; nullopt for text parameters.
    static std::optional<double> Number(const PlanParameter& p, const ParamValue& v, bool isCan);
    // The reading as the main window shows it.
    static QString Text(const PlanParameter& p, const ParamValue& v, bool isCan);
};
