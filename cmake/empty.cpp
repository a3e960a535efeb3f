// An empty layer still needs one translation unit.
