#pragma once
#include <QValidator>

// Turns typed text to upper case, the way the hex fields take their input.
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
