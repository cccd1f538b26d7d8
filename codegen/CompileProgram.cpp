#include "codegen/CompileProgram.h"

#include "codegen/BuildListing.h"

TCompiled CompileProgram(const TProgram& program, TSimpleXML& scratch) {
    const std::vector<TListingBlock> blocks = ListingBlocksOf(program);
    TCompiled compiled;
    try {
        BuildListing(blocks, scratch, compiled.Lines, compiled.RowBlocks);
    } catch (...) {
        // The check passes over the record that stopped the listing, so it
        // still says what is wrong with the rest.
        compiled.Failure = std::current_exception();
    }
    compiled.Problems = CheckProgram(blocks, scratch);
    return compiled;
}
