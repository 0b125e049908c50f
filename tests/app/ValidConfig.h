#pragma once

// Puts a configuration into the controls of the pages "Konfigurace", "Otevírání" and "Porovnávání" that
// passes the check; tests then spoil one field at a time.
void fillValidConfiguration();
