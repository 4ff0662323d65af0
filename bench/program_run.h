// The built artshow as a user runs it: in a pseudo-terminal of 80x25 that the
// benchmark owns, its output read back through libvterm, as a terminal would.
#pragma once

#include <sys/types.h>

#include <string>

#include <vterm.h>

namespace bench {

struct Viewing {
    bool ok = false;
    double seconds = 0;    // from Enter to the frame that shows the prompt
    size_t bytes_out = 0;  // written to the terminal meanwhile
};

// A scratch directory holding one art file, ART.VOR; removed at the end.
class ScratchArt {
public:
    explicit ScratchArt(const std::string& bytes);
    ~ScratchArt();
    ScratchArt(const ScratchArt&) = delete;
    ScratchArt& operator=(const ScratchArt&) = delete;
    const std::string& dir() const { return path_; }

private:
    std::string path_;
};

class ArtshowRun {
public:
    // Starts `program` in `dir` (which holds one art file). False when it
    // does not come up with its main screen.
    bool start(const std::string& program, const std::string& dir);
    ~ArtshowRun();
    // Right/Left until the speed field shows `label`.
    bool set_speed(const std::string& label);
    // Enter on the highlighted file, until the drawing is done; then a key
    // back to the main screen.
    Viewing view(double timeout_s = 600);
    // The same, with `key` typed after_s into the drawing; seconds then count
    // from the key to the prompt's frame.
    Viewing view_interrupted(const std::string& key, double after_s, double timeout_s = 600);

private:
    void feed(double wait_s);                                     // reads what comes within wait_s
    bool settle(double quiet_s, double timeout_s);                // until quiet_s without output
    bool screen_has(const std::string& text, int row = 0) const;  // row 0: any
    void type(const std::string& keys);

    int master_ = -1;
    pid_t pid_ = -1;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    size_t bytes_ = 0;
};

// Best of `runs` viewings of `bytes` (the only file in a scratch directory)
// at the speed whose label is `label`; not ok when the program failed.
Viewing view_file(const std::string& program, const std::string& bytes, const std::string& label, int runs);

// What the viewer draws of a file: up to its end mark (26). The rest (a SAUCE
// record) would end the drawing of files joined after it.
inline std::string drawn_part(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1a')); }

}  // namespace bench
