#pragma once
#include "node/ParamDef.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

// Rows of the parameter table, counted from the table itself: a new row needs no test edit.
inline size_t ParamRowCount()
{
    return std::size(ParamDefs);
}

// The rows a read-all and a backup read.
inline size_t ReadableParamCount()
{
    return size_t(std::count_if(std::begin(ParamDefs), std::end(ParamDefs),
                                [](const ParamDef& d) { return d.ReadTag >= 0; }));
}

inline size_t WritableParamCount()
{
    return size_t(std::count_if(std::begin(ParamDefs), std::end(ParamDefs),
                                [](const ParamDef& d) { return d.WriteTag >= 0; }));
}

// Where the read-all puts a read tag's row: the table's order.
inline size_t ReadIndexOf(int readTag)
{
    size_t index = 0;
    for (const ParamDef& d : ParamDefs) {
        if (d.ReadTag == readTag)
            return index;
        index += d.ReadTag >= 0;
    }
    return index;
}
