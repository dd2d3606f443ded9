-- 5,000,000 calls of a host function.
local s = 0.0
for i = 1, 5000000 do
  s = s + math.sqrt(i)
end
print(string.format('%.3f', s))
