#pragma once
#include "node/FrameDecoder.h"

#include <QString>
#include <cstdint>
#include <vector>

// What the live trace shows: by direction, by kind, by identifier or node, and by text. The
// identifier terms are candump's: "181" (that identifier or node address), "580:780" (id:mask),
// "~181" (all but that), several apart by commas or blanks; frames pass any plain term and no
// inverse one. Kept in the settings file, section [Trace], written only when it changed.
class TraceFilter {
public:
    bool Sent = true;
    bool Received = true;
    bool Requests = true;
    bool Replies = true;
    bool Reports = true;
    bool Notes = true;
    QString Ids;  // candump terms, as typed
    QString Text; // found in the ID, the data (hex) or the decoded text, any case

    bool operator==(const TraceFilter& other) const
    {
        return Sent == other.Sent && Received == other.Received && Requests == other.Requests
               && Replies == other.Replies && Reports == other.Reports && Notes == other.Notes
               && Ids == other.Ids && Text == other.Text;
    }

    // The terms of Ids could be read; false with the first one that could not.
    bool IdsValid(QString* bad = nullptr) const;
    // The frame passes direction, kind and identifier (the text is asked separately, as
    // making it costs more). Notes pass on their kind alone.
    bool Passes(FrameDecoder::Kind kind, bool sent, int32_t id) const;
    bool TextWanted() const { return !Text.trimmed().isEmpty(); }
    // The text is found in one of the cells.
    bool PassesText(const QString& idText, const QString& hex, const QString& decoded) const;

    static TraceFilter Load(const QString& iniFileName);
    // Writes the keys that differ from what the file holds; nothing when none does.
    void Save(const QString& iniFileName) const;

    // Parses Ids into the terms Passes uses; call after changing Ids.
    void Prepare();

private:
    struct Term {
        uint32_t Id;
        uint32_t Mask;
        bool Inverse;
    };
    std::vector<Term> Terms;
    bool HasPlain = false;
};
