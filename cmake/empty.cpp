// Keeps the product library non-empty while folders fill up.
