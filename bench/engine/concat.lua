-- A string of 1,000,000 two-character pieces (Lua's idiom: table.concat).
local t = {}
for i = 1, 1000000 do
  t[#t + 1] = 'ab'
end
local s = table.concat(t)
print(#s)
