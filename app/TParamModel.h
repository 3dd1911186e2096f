#pragma once
#include "node/TParamAccess.h"

#include <QAbstractTableModel>
#include <vector>

// Every row of the parameter table with what the node last said about it: the value as
// received and decoded, or why there is none.
class TParamModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ObjectCol, CodeCol, NameCol, RawCol, ValueCol, AccessCol, ColumnCount };
    // Decodes the values as the link in settings carries them.
    explicit TParamModel(const TParamAccess& access, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const ParamRow& RowAt(int row) const;
    int RowOf(const ParamRow* row) const;
    // Puts an exchange's outcome on its row.
    void SetResult(const RowResult& result);
    void ClearResults();
    // The value the row last showed from the node, as shown; empty when none is known.
    QString HeldText(int row) const;
    // The text the value columns show for a row the node refused or did not answer.
    static QString FailureText(const RowResult& r);

private:
    struct State {
        bool Known = false;
        RowResult Result;
    };
    const TParamAccess& Access;
    std::vector<State> States;
};
