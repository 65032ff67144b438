// Conversion of a cluster helper to a helper of the separate volumetric
// product: every node that instances the helper gets a new object of that
// class, which takes the node's parent as its reference 1 and the helper's
// look, converted parameter by parameter, in the block it holds as its
// reference 0. Only what is written here is fixed; what the other product
// does with it is its own.
#pragma once

class FlareObject;
class ParameterBlock;

// Asks first; then converts every node of the helper and deletes the helper
// once nothing uses it any more (after the rollups that show it let go).
void ConvertToNimbrel(FlareObject *helper);

// Writes the converted look of source (read at time 0) into target.
void WriteNimbrelLook(ParameterBlock *source, ParameterBlock *target);
