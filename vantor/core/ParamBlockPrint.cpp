// ParameterBlock::Print: a text dump of a block and its nested blocks.
#include <cstdio>
#include <cstring>

#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamBlockInternal.h"

using namespace paramblock;

namespace {
// Spaces before each line; one dump level is 8 more than its parent.
int printIndent = -8;
}  // namespace

// Truncates whatever path already holds and leaves the dumping to PrintTo, which recurses on the
// same stream. A null path or a file that can't be opened ends the call silently.
void ParameterBlock::Print(const char *path) {
    if (!path)
        return;
    FILE *file = std::fopen(path, "w");
    if (!file)
        return;
    PrintTo(file);
    std::fclose(file);
}

// out must be an open FILE pointer; it stays the caller's to close, so nested calls can share it.
void ParameterBlock::PrintTo(void *out) {
    FILE *file = static_cast<FILE *>(out);
    // Brings the refNum values up to date, since the loop below looks nodes up by them.
    NumberReferences();
    // From -8 the outermost block lands on column 0, its nested blocks on 8, then 16; the
    // subtraction at the end must match.
    printIndent += 8;
    int width = 0;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->name && int(std::strlen(n->name)) > width)
                width = int(std::strlen(n->name));
    auto indent = [&]() { std::fprintf(file, "%*s", printIndent, ""); };
    indent();
    std::fprintf(file, "ParameterBlock: PID: %d\n", pid);
    indent();
    std::fprintf(file, "|\n");
    indent();
    std::fprintf(file, "-> Parameter\n");
    indent();
    std::fprintf(file, "   |\n");
    // The doubled percent signs survive this first formatting: a longest name of 12 gives %-12s,
    // followed by a plain %3d.
    char format[96];
    if (width > 0)
        std::snprintf(format, sizeof(format), "    -> %%-%ds: PID: %%3d SubPID %%3d, SubAnimOK %%s, RefOK %%s\n",
                      width);
    else
        std::snprintf(format, sizeof(format), "    -> %%s: PID: %%3d SubPID %%3d, SubAnimOK %%s, RefOK %%s\n");
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n)) {
            // Copies of a nested block's nodes are skipped here, as that block prints them itself.
            if (n->owner != this)
                continue;
            const char *sub = "nosub";
            int subNumber = SubIndexOf(n);
            // A round trip: the index must lead back to a node with the same value, else "no".
            if (subNumber >= 0) {
                ParameterNode *s = SubNode(subNumber);
                sub = s && s->value == n->value ? "yes  " : "no   ";
            }
            const char *ref = "noref";
            if (n->refNum >= 0) {
                ParameterNode *r = FindByRef(n->refNum);
                ref = r && r->value == n->value ? "yes  " : "no   ";
            }
            indent();
            // A parameter without name prints with an empty name.
            std::fprintf(file, format, n->name ? n->name : "", n->pid, IndexOf(n), sub, ref);
            if (n->type == PARAM_BLOCK)
                if (ParameterBlock *nested = AsBlock(LookThrough(n->value)))
                    nested->PrintTo(file);
        }
    printIndent -= 8;
}
