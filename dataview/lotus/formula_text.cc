#include "dataview/lotus/formula_text.h"

#include <cstring>
#include <vector>

#include "dataview/shell/sheet_text.h"

namespace vxr::dataview {

namespace {

struct FunctionRow {
  const char* name;  // with its opening parenthesis
  uint8_t args;      // 255: the count byte after the opcode says
};

// Opcodes 1Fh on; the plain family uses the first 91 rows.
constexpr FunctionRow FUNCTIONS[] = {
    {"@NA(", 0},  // 1Fh
    {"@ERR(", 0},  // 20h
    {"@ABS(", 1},  // 21h
    {"@INT(", 1},  // 22h
    {"@SQRT(", 1},  // 23h
    {"@LOG(", 1},  // 24h
    {"@LN(", 1},  // 25h
    {"@PI(", 0},  // 26h
    {"@SIN(", 1},  // 27h
    {"@COS(", 1},  // 28h
    {"@TAN(", 1},  // 29h
    {"@ATAN2(", 2},  // 2Ah
    {"@ATAN(", 1},  // 2Bh
    {"@ASIN(", 1},  // 2Ch
    {"@ACOS(", 1},  // 2Dh
    {"@EXP(", 1},  // 2Eh
    {"@MOD(", 2},  // 2Fh
    {"@CHOOSE(", 255},  // 30h
    {"@ISNA(", 1},  // 31h
    {"@ISERR(", 1},  // 32h
    {"@FALSE(", 0},  // 33h
    {"@TRUE(", 0},  // 34h
    {"@RAND(", 0},  // 35h
    {"@DATE(", 3},  // 36h
    {"@NOW(", 0},  // 37h
    {"@PMT(", 3},  // 38h
    {"@PV(", 3},  // 39h
    {"@FV(", 3},  // 3Ah
    {"@IF(", 3},  // 3Bh
    {"@DAY(", 1},  // 3Ch
    {"@MONTH(", 1},  // 3Dh
    {"@YEAR(", 1},  // 3Eh
    {"@ROUND(", 2},  // 3Fh
    {"@TIME(", 3},  // 40h
    {"@HOUR(", 1},  // 41h
    {"@MINUTE(", 1},  // 42h
    {"@SECOND(", 1},  // 43h
    {"@ISNUMBER(", 1},  // 44h
    {"@ISSTRING(", 1},  // 45h
    {"@LENGTH(", 1},  // 46h
    {"@VALUE(", 1},  // 47h
    {"@STRING(", 2},  // 48h
    {"@MID(", 3},  // 49h
    {"@CHAR(", 1},  // 4Ah
    {"@CODE(", 1},  // 4Bh
    {"@FIND(", 3},  // 4Ch
    {"@DATEVALUE(", 1},  // 4Dh
    {"@TIMEVALUE(", 1},  // 4Eh
    {"@CELLPOINTER(", 1},  // 4Fh
    {"@SUM(", 255},  // 50h
    {"@AVG(", 255},  // 51h
    {"@COUNT(", 255},  // 52h
    {"@MIN(", 255},  // 53h
    {"@MAX(", 255},  // 54h
    {"@VLOOKUP(", 3},  // 55h
    {"@NPV(", 2},  // 56h
    {"@VAR(", 255},  // 57h
    {"@STD(", 255},  // 58h
    {"@IRR(", 2},  // 59h
    {"@HLOOKUP(", 3},  // 5Ah
    {"@DSUM(", 3},  // 5Bh
    {"@DAVG(", 3},  // 5Ch
    {"@DCOUNT(", 3},  // 5Dh
    {"@DMIN(", 3},  // 5Eh
    {"@DMAX(", 3},  // 5Fh
    {"@DVAR(", 3},  // 60h
    {"@DSTD(", 3},  // 61h
    {"@INDEX(", 3},  // 62h
    {"@COLS(", 1},  // 63h
    {"@ROWS(", 1},  // 64h
    {"@REPEAT(", 2},  // 65h
    {"@UPPER(", 1},  // 66h
    {"@LOWER(", 1},  // 67h
    {"@LEFT(", 2},  // 68h
    {"@RIGHT(", 2},  // 69h
    {"@REPLACE(", 4},  // 6Ah
    {"@PROPER(", 1},  // 6Bh
    {"@CELL(", 2},  // 6Ch
    {"@TRIM(", 1},  // 6Dh
    {"@CLEAN(", 1},  // 6Eh
    {"@S(", 1},  // 6Fh
    {"@N(", 1},  // 70h
    {"@EXACT(", 2},  // 71h
    {"@APP(", 1},  // 72h
    {"@@(", 1},  // 73h
    {"@RATE(", 3},  // 74h
    {"@TERM(", 3},  // 75h
    {"@CTERM(", 3},  // 76h
    {"@SLN(", 3},  // 77h
    {"@SYD(", 4},  // 78h
    {"@DDB(", 4},  // 79h
    {"@STDS(", 255},  // 7Ah
    {"@VARS(", 255},  // 7Bh
    {"@DSTDS(", 3},  // 7Ch
    {"@DVARS(", 3},  // 7Dh
    {"@PVAL(", 5},  // 7Eh
    {"@PAYMT(", 5},  // 7Fh
    {"@FVAL(", 5},  // 80h
    {"@NPER(", 5},  // 81h
    {"@IRATE(", 5},  // 82h
    {"@IPAYMT(", 6},  // 83h
    {"@PPAYMT(", 6},  // 84h
    {"@SUMPRODUCT(", 2},  // 85h
    {"@MEMAVAIL(", 0},  // 86h
    {"@MEMEMSAVAIL(", 0},  // 87h
    {"@FILEEXISTS(", 1},  // 88h
    {"@CURVALUE(", 2},  // 89h
    {"@DEGREES(", 1},  // 8Ah
    {"@RADIANS(", 1},  // 8Bh
    {"@HEXTONUM(", 1},  // 8Ch
    {"@NUMTOHEX(", 1},  // 8Dh
    {"@TODAY(", 0},  // 8Eh
    {"@NPV(", 3},  // 8Fh
    {"@CELLINDEX(", 4},  // 90h
    {"@VERSION(", 0},  // 91h
};
constexpr uint8_t FIRST_FUNCTION = 0x1F;
constexpr uint8_t VARIABLE = 255;

struct OperatorRow {
  uint8_t opcode, arity;
  const char *before, *between, *after;
};
constexpr OperatorRow OPERATORS[] = {
    {4, 1, "(", "", ")"},    {8, 1, "-", "", ""},     {9, 2, "", "+", ""},      {10, 2, "", "-", ""},
    {11, 2, "", "*", ""},    {12, 2, "", "/", ""},    {13, 2, "", "^", ""},     {14, 2, "", "=", ""},
    {15, 2, "", "<>", ""},   {16, 2, "", "<=", ""},   {17, 2, "", ">=", ""},    {18, 2, "", "<", ""},
    {19, 2, "", ">", ""},    {20, 2, "", "#AND#", ""}, {21, 2, "", "#OR#", ""}, {22, 1, "#NOT#", "", ""},
    {23, 1, "+", "", ""},    {24, 2, "", "&", ""},
};

const OperatorRow* find_operator(uint8_t op) {
  for (const OperatorRow& r : OPERATORS)
    if (r.opcode == op) return &r;
  return nullptr;
}

constexpr size_t MOST_PENDING = 65;

class Writer {
 public:
  Writer(const WksReader& reader, int column, int row, std::span<const uint8_t> code, std::string& out, size_t capacity)
      : reader_(reader), column_(column), row_(row), code_(code), out_(out), capacity_(capacity) {
    extended_ = reader.family() == WksFamily::EXTENDED;
    functions_ = size_t(reader.function_count());
    if (extended_) {
      // The block: cell list and range list offsets (from byte 2), code from 6.
      if (code.size() < 6) {
        ok_ = false;
        return;
      }
      cells_at_ = size_t(2) + uint16_t(code[2] | code[3] << 8);
      ranges_at_ = size_t(2) + uint16_t(code[4] | code[5] << 8);
      start_ = 6;
    }
  }

  int run() {
    if (!ok_) return -1;
    size_t q = start_;
    for (;;) {
      if (q >= code_.size()) return -1;
      uint8_t m = code_[q];
      if (m == 3) return used_ + 1 <= capacity_ ? 0 : -1;  // room for the NUL
      int args = 0;
      if (const FunctionRow* f = function(q, &args); f && args != 0) {
        if (!write(")")) return -1;
        q += f->args == VARIABLE ? 2 : 1;
        continue;
      }
      if (const OperatorRow* o = find_operator(m)) {
        if (!write(o->after)) return -1;
        ++q;
        continue;
      }
      std::vector<const char*> pending;
      if (!look_ahead(q, pending)) return -1;
      for (size_t i = pending.size(); i-- > 0;)
        if (!write(pending[i])) return -1;
      size_t size = 0;
      if (!operand(q, true, &size)) return -1;
      q += size;
    }
  }

 private:
  // The function row of the opcode at q, with its argument count; null when not a function.
  const FunctionRow* function(size_t q, int* args) const {
    uint8_t m = code_[q];
    if (m < FIRST_FUNCTION || size_t(m - FIRST_FUNCTION) >= functions_) return nullptr;
    const FunctionRow* f = &FUNCTIONS[m - FIRST_FUNCTION];
    if (f->args == VARIABLE) {
      if (q + 1 >= code_.size()) return nullptr;
      *args = code_[q + 1];
    } else {
      *args = f->args;
    }
    return f;
  }

  // The operand at q: its size, and its text when `emit`. False when q
  // holds no operand or runs past the code.
  bool operand(size_t q, bool emit, size_t* size) {
    uint8_t m = code_[q];
    size_t left = code_.size() - q - 1;
    switch (m) {
      case 0: {
        if (left < 8) return false;
        *size = 9;
        if (!emit) return true;
        double v;
        std::memcpy(&v, &code_[q + 1], 8);
        return write(trim_zeros(format_text("%.15f", v)));
      }
      case 1:
        *size = extended_ ? 1 : 5;
        if (!emit) return extended_ || left >= 4;
        return extended_ ? take_list(cells_at_, 4, false) : (left >= 4 && reference(&code_[q + 1], true));
      case 2:
        *size = extended_ ? 1 : 9;
        if (!emit) return extended_ || left >= 8;
        return extended_ ? take_list(ranges_at_, 8, true) : (left >= 8 && range(&code_[q + 1]));
      case 5:
        if (left < 2) return false;
        *size = 3;
        return !emit || write(format_text("%d", int(int16_t(code_[q + 1] | code_[q + 2] << 8))));
      case 6: {
        size_t end = q + 1;
        while (end < code_.size() && code_[end]) ++end;
        if (end >= code_.size()) return false;
        *size = end - q + 1;
        if (!emit) return true;
        std::string t = "\"";
        for (size_t i = q + 1; i < end; ++i) {
          t += char(code_[i]);
          if (code_[i] == '"') t += '"';
        }
        return write(t + "\"");
      }
      case 7:
        if (!extended_) return false;
        *size = 1;
        return !emit || write("0");
      default: {
        int args = 0;
        const FunctionRow* f = function(q, &args);
        if (!f || args != 0) return false;
        *size = f->args == VARIABLE ? 2 : 1;
        return !emit || (write(f->name) && write(")"));
      }
    }
  }

  bool look_ahead(size_t q, std::vector<const char*>& pending) {
    int depth = 0;
    size_t size = 0;
    if (!operand(q, false, &size)) return false;
    size_t p = q + size;
    for (;;) {
      if (p >= code_.size()) return false;
      uint8_t m = code_[p];
      if (m == 3) return true;
      if (operand(p, false, &size)) {
        ++depth;
        p += size;
        continue;
      }
      int k = 0;
      const char* before = "";
      const char* between = "";
      size_t step = 1;
      if (const FunctionRow* f = function(p, &k)) {
        before = f->name;
        between = ",";
        step = f->args == VARIABLE ? 2 : 1;
      } else if (const OperatorRow* o = find_operator(m)) {
        k = o->arity;
        before = o->before;
        between = o->between;
      } else {
        return false;
      }
      depth = depth - k + 1;
      if (depth == 0) {
        if (*before && !push(pending, before)) return false;
      } else if (depth < 0) {
        return !*between || push(pending, between);
      }
      p += step;
    }
  }

  static bool push(std::vector<const char*>& pending, const char* text) {
    if (pending.size() >= MOST_PENDING) return false;
    pending.push_back(text);
    return true;
  }

  // The next entry of the extended family's cell or range list.
  bool take_list(size_t& at, size_t bytes, bool is_range) {
    if (at + bytes > code_.size()) return false;
    const uint8_t* p = &code_[at];
    at += bytes;
    return is_range ? range(p) : reference(p, true);
  }

  bool range(const uint8_t* p) { return reference(p, true) && write("..") && reference(p + 4, false); }

  bool reference(const uint8_t* p, bool may_link) {
    uint16_t cw = uint16_t(p[0] | p[1] << 8), rw = uint16_t(p[2] | p[3] << 8);
    if (extended_ && may_link && (cw >> 8 & 0x3F)) {
      std::string name = reader_.linked_file_name(uint16_t(cw >> 8 & 0x3F));
      if (!write("[" + name + "]")) return false;
    }
    int c, r;
    bool c_abs = !(cw & 0x8000), r_abs = !(rw & 0x8000);
    if (c_abs) c = cw & 0xFF;
    else if (cw & 0x80) c = column_ - (uint16_t(-cw) & 0xFF);
    else c = column_ + (cw & 0xFF);
    if (r_abs) r = rw & 0xFFF;
    else if (rw & 0x1000) r = row_ - (uint16_t(-rw) & 0xFFF);
    else r = row_ + (rw & 0xFFF);
    if (c < 0 || c > SHEET_LAST_COLUMN || r < 0 || r > SHEET_LAST_ROW) return false;
    return write(std::string(c_abs ? "$" : "") + column_letters(c) + (r_abs ? "$" : "") + std::to_string(r + 1));
  }

  // Every byte counts against the capacity (and the closing NUL, at the end).
  bool write(const std::string& text) {
    if (used_ + text.size() > capacity_) return false;
    out_ += text;
    used_ += text.size();
    return true;
  }

  const WksReader& reader_;
  int column_, row_;
  std::span<const uint8_t> code_;
  std::string& out_;
  size_t capacity_, used_ = 0;
  bool extended_ = false, ok_ = true;
  size_t functions_ = 91, start_ = 0, cells_at_ = 0, ranges_at_ = 0;
};

}  // namespace

int formula_to_text(const WksReader& reader, int column, int row, std::span<const uint8_t> code, std::string& out,
                    size_t capacity) {
  out.clear();
  if (reader.wk3() || reader.family() == WksFamily::NO_FORMULAS) return -1;
  int r = Writer(reader, column, row, code, out, capacity).run();
  if (r != 0) out.clear();
  return r;
}

}  // namespace vxr::dataview
