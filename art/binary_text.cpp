// BinaryText (.BIN): text video memory as it stood, a character and an
// attribute a cell, rows of a width the file does not hold.
#include "art/reading.h"

namespace art {

Reading read_binary_text(std::span<const uint8_t> b, const sauce::Record* rec, Picture& p) {
    Reading r;
    // SAUCE keeps half the width in the file type (TInfo1 is not used for it).
    if (rec && rec->data_type == sauce::kBinaryText && rec->file_type != 0) p.columns = 2 * rec->file_type;
    else p.columns = b.size() == 4000 ? 80 : 160;  // an 80x25 screen, else the usual wide art
    p.ice = rec && sauce::ice(*rec);
    reading::Filler fill{p};
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        if (!fill.put({b[i], b[i + 1]})) {
            r.error = reading::too_tall(p.columns);
            return r;
        }
    if (b.size() % 2 != 0) r.notes.push_back("its last byte is half a cell, left out");
    return r;
}

}  // namespace art
