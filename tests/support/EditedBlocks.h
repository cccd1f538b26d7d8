#pragma once

// Blocks for tests of the chart's edits: every kind that has a record, a
// block of a kind with its default record, and a record with its first
// field changed by step, so that edits change what the block shows where
// the kind shows a value.

#include "blocks/BlockCatalogue.h"
#include "program/Program.h"
#include "xml/SimpleXML.h"

#include <string>
#include <vector>

inline std::vector<int> KindsWithRecords() {
    std::vector<int> kinds;
    for (const TBlockKind& kind : BlockCatalogue())
        if (kind.HasRecord())
            kinds.push_back(kind.Kind);
    return kinds;
}

inline TProgramBlock DefaultBlock(TSimpleXML& scratch, int kind) {
    return {0, kind, BuildDefaultRecord(scratch, kind)};
}

inline std::string EditedRecordOf(TSimpleXML& scratch, int kind, int step) {
    const TBlockKind* info = FindBlockKind(kind);
    TRecordValues values = ReadRecord(scratch, BuildDefaultRecord(scratch, kind), kind);
    if (!info->Fields.empty()) {
        const TRecordField& field = info->Fields.front();
        switch (field.Type) {
        case TFieldType::Integer:
            values.SetInt(field.Name, step % 7);
            break;
        case TFieldType::Boolean:
            values.SetBool(field.Name, step % 2 == 0);
            break;
        default:
            values.SetText(field.Name, step % 5 == 0 ? std::string() : "L" + std::to_string(step));
        }
    }
    return BuildRecord(scratch, kind, values);
}
