Attribute VB_Name = "Quvin"
' quvin.dll: GS1-128 bar codes as 1-bit BMP files.
'
' EAN128 writes the bar code for (91), 41 data characters and their check
' digit to path. layoutCode must be 10; resolution is 300, 400, 600 or 1200;
' fineMode matters at 600 only (0 the 300-pixel image, 1 the 1200-pixel
' image with bar reduction, other values without it). It returns 0 when the
' file is written and closed; 1xx when the arguments or the data are wrong
' (nothing is written), 2xx when the file could not be created or written.
'
' The DLL must have the bitness of Office. Lib "quvin.dll" finds it in a
' folder on PATH; otherwise give its full path there.
Option Explicit

#If VBA7 Then
Private Declare PtrSafe Function EAN128 Lib "quvin.dll" (ByVal layoutCode As Long, ByVal data As String, ByVal path As String, ByVal resolution As Long, ByVal fineMode As Long) As Long
#Else
Private Declare Function EAN128 Lib "quvin.dll" (ByVal layoutCode As Long, ByVal data As String, ByVal path As String, ByVal resolution As Long, ByVal fineMode As Long) As Long
#End If

' Writes the sample label to C:\Labels\label.bmp (the folder must exist).
Public Sub PrintLabel()
    Dim result As Long
    result = EAN128(10, "95990913234012345678901234560112310012500", "C:\Labels\label.bmp", 300, 0)
    If result <> 0 Then MsgBox "EAN128 returned " & result
End Sub
