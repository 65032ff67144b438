/*
 * Ties dialog controls to look parameters for two users at once: the helper's own rollups and the
 * renderers' dialog. Both take the same row tables but different dialog templates, so a control id
 * in a shared row has to mean the same control in both templates. The helper's pages rely on the
 * empty row that ends each table, while the render pages carry a row count worked out at compile
 * time. The two lookup functions at the end hand out references to constant page tables that live
 * as long as the module.
 */
#include "quillflare/helper/FlareRollupTables.h"

#include "host/rollup.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "resources/quillflare/resource.h"

namespace {

// Plays the part of no limit in the float controls, negated for values that may go below zero. It
// is well inside the range of a float, about 3.4e38, so it compares like an ordinary number.
const float kHuge = 1e30f;

// Render Mode has to stay the last row before the empty one, because the cluster render page
// leaves it out by taking one row fewer. The array has 12 elements, so Rows gives 11 and that page
// takes 10. The age, distance and radial switches appear again on their own pages under the same
// pid.
ParamItemDesc globalsRows[] = {
    ParamItemDesc(PM_CHECKBOX, PID_USE_NIMBREL, 1, 1720, 1726),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_RADIUS, 1, 1681, 1682, 0.0f, kHuge, 0.1f, 1736),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_LUMINOUS, 1, 1689, 1690, 0.0f, 1.0f, 0.1f, 1728),
    ParamItemDesc(PM_GRADIENT, PID_PARTICLE_GRADIENT, 0, 1175, 1729),
    ParamItemDesc(PM_CHECKBOX, PID_USE_ROTATION, 1, 1710, 1738),
    ParamItemDesc(PM_EDITFLOAT, PID_STRETCH, 1, 1688, 1711, -kHuge, kHuge, 0.1f, 1738),
    ParamItemDesc(PM_CHECKBOX, PID_USE_TUMULT, 1, 1697, 1737),
    ParamItemDesc(PM_CHECKBOX, PID_USE_AGE, 1, 1692, 1730),
    ParamItemDesc(PM_CHECKBOX, PID_USE_DISTANCE, 1, 1700, 1740),
    ParamItemDesc(PM_CHECKBOX, PID_USE_RADIAL, 1, 1702, 1743),
    ParamItemDesc(PM_RADIO, PID_RENDER_MODE, 0, 1788, 1789, 1953),
    ParamItemDesc(),
};

// Pairs each starting value with its value at the end of life. Particle Radius and Particle
// Luminous are the same parameters as on the Globals page, under other control ids, so an edit
// here changes them there too. The 32767 limit repeats the one in the parameter's declaration.
ParamItemDesc ageRows[] = {
    ParamItemDesc(PM_CHECKBOX, PID_USE_AGE, 1, 1692, 1730),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_RADIUS, 1, 1741, 1742, 0.0f, kHuge, 0.1f, 1758),
    ParamItemDesc(PM_EDITFLOAT, PID_LIFE_END_RADIUS, 1, 1743, 1744, 0.0f, 32767.0f, 0.1f, 1745),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_LUMINOUS, 1, 1746, 1747, 0.0f, 1.0f, 0.1f, 1748),
    ParamItemDesc(PM_EDITFLOAT, PID_LIFE_END_PARTICLE_LUMINOUS, 1, 1749, 1750, 0.0f, 1.0f, 0.1f, 1751),
    ParamItemDesc(PM_GRADIENT, PID_COLOR_MIX_GRADIENT, 0, 1752, 1753),
    ParamItemDesc(PM_GRADIENT, PID_LIFE_GRADIENT, 0, 1755, 1754),
    ParamItemDesc(),
};

// The upper half serves the emitter distance, the lower half the radial distance.
ParamItemDesc distanceRows[] = {
    ParamItemDesc(PM_CHECKBOX, PID_USE_DISTANCE, 1, 1759, 1739),
    ParamItemDesc(PM_CHECKBOX, PID_USE_EMITTER_PLANE, 1, 1772, 1747),
    ParamItemDesc(PM_EDITFLOAT, PID_NEAR_DISTANCE, 1, 1760, 1762, 0.0f, kHuge, 1.0f, 1737),
    ParamItemDesc(PM_EDITFLOAT, PID_FAR_DISTANCE, 1, 1761, 1763, 0.0f, kHuge, 1.0f, 1738),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_RADIUS, 1, 1764, 1765, 0.0f, kHuge, 0.1f, 1766),
    ParamItemDesc(PM_EDITFLOAT, PID_DISTANCE_END_RADIUS, 1, 1688, 1691, 0.0f, kHuge, 0.1f, 1740),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_LUMINOUS, 1, 1767, 1768, 0.0f, 1.0f, 0.1f, 1769),
    ParamItemDesc(PM_EDITFLOAT, PID_DISTANCE_END_LUMINOUS, 1, 1692, 1694, 0.0f, 1.0f, 0.1f, 1730),
    ParamItemDesc(PM_GRADIENT, PID_DISTANCE_COLORMIX, 0, 1176, 1731),
    ParamItemDesc(PM_GRADIENT, PID_DISTANCE_GRADIENT, 0, 1770, 1732),
    ParamItemDesc(PM_CHECKBOX, PID_USE_RADIAL, 1, 1771, 1741),
    ParamItemDesc(PM_RADIO, PID_RADIAL_DIRECTION, 1, 1776, 1777, 1778, 1746),
    ParamItemDesc(PM_EDITFLOAT, PID_NEAR_RADIAL, 1, 1696, 1697, 0.0f, kHuge, 1.0f, 1743),
    ParamItemDesc(PM_EDITFLOAT, PID_FAR_RADIAL, 1, 1700, 1701, 0.0f, kHuge, 1.0f, 1744),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_RADIUS, 1, 1687, 1689, 0.0f, kHuge, 0.1f, 1742),
    ParamItemDesc(PM_EDITFLOAT, PID_RADIAL_END_RADIUS, 1, 1702, 1703, 0.0f, kHuge, 0.1f, 1745),
    ParamItemDesc(PM_EDITFLOAT, PID_PARTICLE_LUMINOUS, 1, 1690, 1695, 0.0f, 1.0f, 0.1f, 1728),
    ParamItemDesc(PM_EDITFLOAT, PID_RADIAL_END_LUMINOUS, 1, 1704, 1705, 0.0f, 1.0f, 0.1f, 1733),
    ParamItemDesc(PM_GRADIENT, PID_RADIAL_COLORMIX, 0, 1177, 1734),
    ParamItemDesc(PM_GRADIENT, PID_RADIAL_GRADIENT, 0, 1175, 1735),
    ParamItemDesc(),
};

// Writable arrays rather than literals, because a string literal does not convert to the char
// pointers of the list below.
char gaseous[] = "Gaseous", fire[] = "Fire", electric[] = "Electric";
// The order follows FlareFractalType, so index 1 is Fire. The combo box row passes the count 3 by
// hand and has to change with this list.
char *fractalTypes[] = {gaseous, fire, electric};

// Separate from the object of the same name in the parameter file: each sits in an unnamed
// namespace. The chess button has the same images for both states, so its picture does not tell
// whether it is on, while the preview button has a pair for each.
ParamItemDesc tumultRows[] = {
    ParamItemDesc(PM_COMBOBOX, PID_FRACTAL_TYPE, 1, 1307, 3, fractalTypes, 1725),
    ParamItemDesc(PM_EDITFLOAT, PID_INTENSITY, 1, 1245, 1246, 0.0f, kHuge, 0.1f, 1724),
    ParamItemDesc(PM_EDITFLOAT, PID_SCALE, 1, 1247, 1248, 0.0f, kHuge, 0.1f, 1717),
    ParamItemDesc(PM_EDITFLOAT, PID_PEAK_BLEND, 1, 1249, 1250, -kHuge, kHuge, 0.1f, 1718),
    ParamItemDesc(PM_EDITFLOAT, PID_DETAIL, 1, 1256, 1257, 1.0f, kHuge, 1.0f, 1719),
    ParamItemDesc(PM_EDITFLOAT, PID_PHASE, 1, 1254, 1255, -kHuge, kHuge, 0.1f, 1720),
    ParamItemDesc(PM_EDITFLOAT, PID_DENSITY, 1, 1262, 1263, 0.0f, kHuge, 0.1f, 1712),
    ParamItemDesc(PM_EDITFLOAT, PID_EXP_BLEND, 1, 1268, 1269, -kHuge, kHuge, 0.1f, 1715),
    ParamItemDesc(PM_GRADIENT, PID_TUMULT_COLOR, 0, 1296, 1716),
    ParamItemDesc(PM_CHECKBOX, PID_TUMULT_COLOR_ON, 1, 1302, 1716),
    ParamItemDesc(PM_CHECKBOX, PID_POSITION_STATIC, 1, 1304, 1723),
    ParamItemDesc(PM_CUSTBUTTON, PID_PREVIEW_ON, 0, 1726, 0, 15, 14, IDB_FLARE_PREVIEW_OFF, IDB_FLARE_PREVIEW_OFF_MASK,
                  IDB_FLARE_PREVIEW_ON, IDB_FLARE_PREVIEW_ON_MASK, "Preview-Switch"),
    ParamItemDesc(PM_CUSTBUTTON, PID_CHESS_ON, 0, 1727, 0, 15, 14, IDB_FLARE_CHESS, IDB_FLARE_CHESS_MASK,
                  IDB_FLARE_CHESS, IDB_FLARE_CHESS_MASK, "Chess-Background"),
    ParamItemDesc(PM_COLOR, PID_PREVIEW_COLOR, 1, 1774),
    ParamItemDesc(),
};

// Shadow Color Filter is one value for all helpers, so its checkbox changes more than the cluster
// on display. The other rows act on the block the page shows.
ParamItemDesc illuminationRows[] = {
    ParamItemDesc(PM_CHECKBOX, PID_USE_LIGHT, 1, 1721, 1725),
    ParamItemDesc(PM_RADIO, PID_ILLUMINATION_MODE, 1, 1740, 1741, 1725),
    ParamItemDesc(PM_EDITFLOAT, PID_SELF_ILLUMINATION, 1, 1722, 1723, 0.0f, 100.0f, 1.0f, 1725),
    ParamItemDesc(PM_EDITFLOAT, PID_ILLUMINATION_TRANS, 1, 1736, 1737, 0.0f, 100.0f, 1.0f, 1725),
    ParamItemDesc(PM_CHECKBOX, PID_USE_DARKEN, 1, 1732, 1733),
    ParamItemDesc(PM_EDITFLOAT, PID_DARKEN_FACTOR, 1, 1730, 1731, -kHuge, kHuge, 0.1f, 1733),
    ParamItemDesc(PM_EDITFLOAT, PID_DARKEN_BRIGHTNESS, 1, 1734, 1735, 0.0f, 1.0f, 0.1f, 1733),
    ParamItemDesc(PM_CHECKBOX, PID_CAST_SHADOWS, 1, 1724, 1726),
    ParamItemDesc(PM_EDITFLOAT, PID_SHADOW_BRIGHTNESS, 1, 1727, 1728, 0.0f, 1.0f, 0.1f, 1726),
    ParamItemDesc(PM_CHECKBOX, PID_SHADOW_COLOR_FILTER, 1, 1729),
    ParamItemDesc(PM_CHECKBOX, PID_RECEIVE_SHADOWS, 1, 1738, 1739),
    ParamItemDesc(),
};

// Indexed by FlareRollup, so the order must match the enum. The last column is the bit in the
// helper's mask and differs from the index after the first page: Particle Distance Effects is page
// 2 but bit 3. A mask of 5, bits 0 and 2, opens Globals and Particle Age Effects.
const FlareRollupPage pages[FLARE_ROLLUP_COUNT] = {
    {globalsRows, IDD_FLARE_GLOBALS, "Globals", 0},
    {ageRows, IDD_FLARE_AGE, "Particle Age Effects", 2},
    {distanceRows, IDD_FLARE_DISTANCE, "Particle Distance Effects", 3},
    {tumultRows, IDD_FLARE_TUMULT, "Fractal-Tumult", 4},
    {illuminationRows, IDD_FLARE_ILLUMINATION, "Illumination", 5},
};

// The render globals of the render effect or the atmospheric.
ParamItemDesc renderGlobalsRows[] = {
    ParamItemDesc(PM_CHECKBOX, PID_RENDER_OBJECTS, 0, 1146),
    ParamItemDesc(PM_CHECKBOX, PID_RENDER_HIDDEN, 0, 1147),
    ParamItemDesc(PM_CHECKBOX, PID_AFFECT_ALPHA, 0, 1148),
    ParamItemDesc(PM_CHECKBOX, PID_AFFECT_Z, 0, 1149),
    ParamItemDesc(),
};

// Takes the array by reference so that N is deduced; a plain pointer to rows does not compile
// here, which rules out a wrong count.
template <size_t N>
constexpr int Rows(ParamItemDesc (&)[N]) {
    // Leaves out the empty end row: ageRows has 8 elements and gives 7. A table without that end
    // row would lose its last control.
    return int(N) - 1;
}

// The cluster page has the rows of "Globals" without its last, "Render Mode":
// the renderer that shows the page is the one the mode chose.
const FlareRenderPageDesc renderPages[FLARE_RPAGE_COUNT] = {
    {renderGlobalsRows, Rows(renderGlobalsRows), IDD_FLARE_RENDER_GLOBALS, "Nimbrel Globals", 0},
    {globalsRows, Rows(globalsRows) - 1, IDD_FLARE_RENDER_CLUSTER, "Nimbrel", 0},
    {ageRows, Rows(ageRows), IDD_FLARE_RENDER_AGE, "Particle Age Effects", APPENDROLL_CLOSED},
    {distanceRows, Rows(distanceRows), IDD_FLARE_RENDER_DISTANCE, "Particle Distance Effects", APPENDROLL_CLOSED},
    {tumultRows, Rows(tumultRows), IDD_FLARE_RENDER_TUMULT, "Fractal-Tumult", APPENDROLL_CLOSED},
    {illuminationRows, Rows(illuminationRows), IDD_FLARE_RENDER_ILLUMINATION, "Illumination", APPENDROLL_CLOSED},
};

}  // namespace

// The index is not checked, so a value outside the enum reads past the array.
const FlareRollupPage &GetFlareRollupPage(int i) {
    return pages[i];
}

// Also unchecked, and not interchangeable with the index above: 1 is the cluster page here but the
// age page there.
const FlareRenderPageDesc &GetFlareRenderPage(int i) {
    return renderPages[i];
}
