Attribute VB_Name = "Quvin"
' quvin.dll: GS1-128 bar codes as 1-bit BMP files, for VBA (Office) and VB6.
'
' WriteEan128 data, path[, resolution[, fineMode]] writes the bar code for
' (91), the 41 data digits and their check digit to path, and raises an
' error when anything is wrong: Err.Number is vbObjectError + the result
' code, Err.Description names the code and its meaning and, for 2xx, the
' path and Windows' reason (from Err.LastDllError). resolution is 300, 400,
' 600 or 1200; at 600 fineMode 1 gives the fine 1200-pixel image with bar
' reduction, any other nonzero value the fine image without it.
'
' EAN128 is the DLL's function itself, declared Public for other modules:
' it returns 0 when the file is written and closed, 1xx when the arguments
' or the data are wrong (nothing is written), 2xx when the file could not be
' created or written; QuvinMessage gives each code's meaning.
'
' The DLL must have the bitness of Office. Lib "quvin.dll" finds it in a
' folder on PATH; otherwise give its full path there.
Option Explicit

#If VBA7 Then
Public Declare PtrSafe Function EAN128 Lib "quvin.dll" (ByVal layoutCode As Long, ByVal data As String, ByVal path As String, ByVal resolution As Long, ByVal fineMode As Long) As Long
Private Declare PtrSafe Function FormatMessage Lib "kernel32" Alias "FormatMessageA" (ByVal flags As Long, ByVal source As LongPtr, ByVal messageId As Long, ByVal languageId As Long, ByVal buffer As String, ByVal size As Long, ByVal arguments As LongPtr) As Long
#Else
Public Declare Function EAN128 Lib "quvin.dll" (ByVal layoutCode As Long, ByVal data As String, ByVal path As String, ByVal resolution As Long, ByVal fineMode As Long) As Long
Private Declare Function FormatMessage Lib "kernel32" Alias "FormatMessageA" (ByVal flags As Long, ByVal source As Long, ByVal messageId As Long, ByVal languageId As Long, ByVal buffer As String, ByVal size As Long, ByVal arguments As Long) As Long
#End If

Private Const FORMAT_MESSAGE_FROM_SYSTEM As Long = &H1000
Private Const FORMAT_MESSAGE_IGNORE_INSERTS As Long = &H200

' The meaning of a result code of EAN128.
Public Function QuvinMessage(ByVal code As Long) As String
    Select Case code
        Case 0: QuvinMessage = "the file was written completely and closed"
        Case 101: QuvinMessage = "the layout code is not 10"
        Case 102: QuvinMessage = "an argument is not accepted"
        Case 110: QuvinMessage = "a data pair is not two digits"
        Case 201: QuvinMessage = "the file could not be created"
        Case 202: QuvinMessage = "the header did not reach the file"
        Case 203: QuvinMessage = "a legend row did not reach the file"
        Case 204: QuvinMessage = "a bar row did not reach the file, or closing it failed"
        Case Else: QuvinMessage = "an unknown result code"
    End Select
End Function

' Windows' text for a system error code, without its line end.
Private Function SystemMessage(ByVal systemError As Long) As String
    Dim buffer As String, length As Long
    buffer = String$(512, vbNullChar)
    length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM Or FORMAT_MESSAGE_IGNORE_INSERTS, 0, systemError, 0, buffer, Len(buffer), 0)
    If length = 0 Then
        SystemMessage = "Windows error " & systemError
    Else
        SystemMessage = Left$(buffer, length)
        Do While Right$(SystemMessage, 1) = vbCr Or Right$(SystemMessage, 1) = vbLf
            SystemMessage = Left$(SystemMessage, Len(SystemMessage) - 1)
        Loop
    End If
End Function

' Writes the label to path; raises vbObjectError + the result code otherwise.
Public Sub WriteEan128(ByVal data As String, ByVal path As String, Optional ByVal resolution As Long = 300, Optional ByVal fineMode As Long = 0)
    Dim code As Long, systemError As Long, description As String
    code = EAN128(10, data, path, resolution, fineMode)
    ' Read at once: the next call through a Declare replaces it.
    systemError = Err.LastDllError
    If code = 0 Then Exit Sub
    description = "EAN128 returned " & code & " (" & QuvinMessage(code) & ")"
    If code >= 200 Then description = description & ": " & path & ": " & SystemMessage(systemError)
    Err.Raise vbObjectError + code, "Quvin.WriteEan128", description
End Sub

' Writes the sample label to label.bmp in the TEMP folder, which every
' Windows user has, and says where it went or what went wrong.
Public Sub PrintLabel()
    Dim path As String
    path = Environ$("TEMP") & "\label.bmp"
    On Error GoTo Failed
    WriteEan128 "95990913234012345678901234560112310012500", path
    MsgBox "Written: " & path
    Exit Sub
Failed:
    MsgBox Err.Description, vbExclamation, "quvin: error " & (Err.Number - vbObjectError)
End Sub
