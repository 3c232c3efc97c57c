meta:
  id: morvax_top
  title: MORVAX.TOP, the game's high-score table
  file-extension: top
  license: ISC
  endian: le
doc: |
  The high-score table the game keeps in the file MORVAX.TOP, in the folder
  it runs from: one fixed record of 682 bytes with no header, no magic number,
  no version and no checksum, integers little-endian two's complement. This
  is the layout gremsel reads; `listed_entries` is how many entries, from
  slot 0 up, it lists.

  A file shorter than 682 bytes holds no record: it is an empty table,
  whatever its first bytes say. Bytes after the first 682 are not part of
  the table.

  Each listed entry is `best[i]`, `average[i]` and `name[i]`, which gremsel
  prints as the line " Top %5ld, gem. %5ld pnt. van %s" (Dutch: "gem." is
  the average, "pnt." points, "van" "of").
seq:
  - id: table
    type: score_table
    size: 682
    if: _io.size >= 682
    doc: The record; absent when the file is shorter than one.
instances:
  listed_entries:
    value: >-
      _io.size < 682 ? 0 :
      table.count < 0 ? 0 :
      table.count > 20 ? 20 :
      table.count
    doc: |
      How many entries, from slot 0 up, are listed: none for a file shorter
      than a record or a negative count, and never more than the record's 20
      slots, however large the count.
types:
  score_table:
    seq:
      - id: count
        type: s2
        doc: Number of entries in use, signed; see `listed_entries`.
      - id: best
        type: s4
        repeat: expr
        repeat-expr: 20
        doc: Best score of each slot's entry, signed 32-bit.
      - id: average
        type: s4
        repeat: expr
        repeat-expr: 20
        doc: |
          Average score of each slot's entry in whole points, signed 32-bit,
          as the game stored it; nothing computes it from the best.
      - id: unlisted
        size: 80
        doc: The game's own data; it never shows in a listing.
      - id: name
        size: 22
        terminator: 0
        repeat: expr
        repeat-expr: 20
        doc: |
          The player's name of each slot: 8-bit text in the IBM PC's
          character set, code page 437 (0x89 is e with a diaeresis, 0x94 o
          with one, 0x81 u with one),
          ended by a zero byte, or all 22 bytes when no zero byte ends it.
          Bytes after the zero byte carry nothing. Kept as bytes, since
          decoders for code page 437 are not everywhere.
