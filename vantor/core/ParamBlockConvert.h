// Conversion of parameter blocks saved with an older layout.
//
// A plug-in that changes its parameters keeps, per older layout version, a
// PIDConvert that maps the old pids to the new ones. After a scene is loaded
// the owner's ParameterBlockPLCB finds the version of the block it holds (one
// of the library's, a host parameter block or a legacy "ParamBlock") and
// replaces it by a block of the current layout (UpdateParameterBlock), into
// which controllers and values are copied pid by pid, converting types. A
// block that is already current stays, and the file is not marked obsolete
// for it. The callback runs after the repair of blocks of old chunk formats.
#pragma once

#include "host/ioapi.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/api.h"

class ParamBlock;

class VANTOR_API PIDConvert {
public:
    // Mode 0: pairs {old, new} ended by an old pid of -1.
    explicit PIDConvert(int *pairs);
    // Mode 1: list of pairs {pid, new pid} ended by -1; tables[i] converts
    // the pids of the nested block whose pid is list entry i.
    PIDConvert(int *list, int **tables);
    PIDConvert(int *list, int **tables, ParameterDesc *rows);
    // Mode 0 without pairs: only the rows of new nested blocks.
    explicit PIDConvert(ParameterDesc *rows);

    // The new pid; -1 when not found, -2 when there is no table.
    int GetNewPID(int pid);
    int GetNewPID(int nestedPid, int pid);
    int *GetPIDTable(int nestedPid);
    // The first nested-block row of rows with pid; null when none.
    ParameterDesc *GetParameterDesc(int pid);

    int **tables;
    int *list;
    int32_t mode;
    ParameterDesc *rows;
};

struct ParamBlockVersion {
    PIDConvert *convert;
    int32_t version;  // -1 ends a table
};

// A block of the current layout holding old's values; old itself when it is
// already current; null for null, a foreign block or no memory. The old block
// announces its replacement (REFMSG_BLOCK_REPLACED, part: the new block)
// before anything is copied, so that its owner can write its defaults first;
// then each parameter is copied once at time 0 (a nested block with the
// nested block of the new layout that takes its pid), a controller shared
// by both blocks, a value converted to the new parameter's type.
VANTOR_API ParameterBlock *UpdateParameterBlock(ParameterBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                                PIDConvert *convert);
// From a host parameter block (HOSTPARAMBLOCK_CLASS_ID): its value i goes
// to pid GetNewPID (i). Always a new block; null for another class.
VANTOR_API ParameterBlock *UpdateParameterBlock(IParamBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                                PIDConvert *convert);
// From a legacy block (OLDPARAMBLOCK_CLASS_ID): its host block's values
// through the converter's table for the legacy block's pid, its nested legacy
// blocks into nested blocks. Always a new block; null for another class.
VANTOR_API ParameterBlock *UpdateParameterBlock(ParamBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                                PIDConvert *convert);

class VANTOR_API ParameterBlockPLCB : public PostLoadCallback {
public:
    ParameterBlockPLCB(ParamBlockVersion *versions, int newPid, ParameterDesc *rows, ULONG currentVersion,
                       ReferenceTarget *owner, int refIndex);
    void proc(ILoad *iload) override;
    int Priority() override { return 5; }
    // The block the owner holds afterwards.
    ReferenceTarget *convert(ILoad *iload);
    void DeleteThis() { delete this; }

    ParamBlockVersion *versions;
    int32_t newPid;
    ParameterDesc *rows;
    ULONG currentVersion;
    ReferenceTarget *owner;
    int32_t refIndex;
};
