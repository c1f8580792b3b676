' DEMO.BAS - a small bank-account ledger
DECLARE SUB ShowMenu ()
DECLARE SUB PrintReport (title$)
DECLARE FUNCTION Balance# (deposits#, withdrawals#)
DECLARE FUNCTION Max% (a%, b%)

DIM SHARED accountName$
accountName$ = "Household"
CALL ShowMenu
CALL PrintReport("Monthly statement")
END

SUB ShowMenu
  CLS
  PRINT "1 - Deposit"
  PRINT "2 - Withdraw"
  PRINT "3 - Report"
END SUB

SUB PrintReport (title$)
  PRINT title$; " for "; accountName$
  PRINT "Balance:"; Balance#(1250.5, 310.25)
  PRINT "Largest entry:"; Max%(12, 31)
END SUB

FUNCTION Balance# (deposits#, withdrawals#)
  Balance# = deposits# - withdrawals#
END FUNCTION

FUNCTION Max% (a%, b%)
  IF a% > b% THEN Max% = a% ELSE Max% = b%
END FUNCTION
